// Named, typed properties that windows and controls carry, and the Property block: the byte string
// that sets many of them at once. Every property that a class declares can be read back by name.
// Names match without regard to case ("MacProcID" finds MacProcId).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace framework {

// 0x00RRGGBB: red in bits 16 to 23, green in 8 to 15, blue in 0 to 7.
using Color = uint32_t;

enum class PropertyType { Boolean, Int32, Color, String, Single };

// A value in the alternative of its type: bool, int32_t, Color (uint32_t), std::string, float.
using PropertyValue = std::variant<bool, int32_t, Color, std::string, float>;

PropertyType typeOf(const PropertyValue &value);

class PropertyHolder {
public:
    virtual ~PropertyHolder() = default;

    bool hasProperty(std::string_view name) const;
    PropertyType propertyType(std::string_view name) const;
    // Unknown names raise ProgrammingError.
    const PropertyValue &property(std::string_view name) const;
    // Sets a declared property; the value must be of its type (else ProgrammingError). The class
    // then sees the change through propertyChanged.
    void setProperty(std::string_view name, PropertyValue value);
    // The declared names in declaration order, as the class spells them.
    std::vector<std::string> propertyNames() const;

    bool booleanProperty(std::string_view name) const;
    int32_t int32Property(std::string_view name) const;
    Color colorProperty(std::string_view name) const;
    const std::string &stringProperty(std::string_view name) const;
    float singleProperty(std::string_view name) const;

protected:
    // Declares a property with its initial value, which also fixes its type.
    void declareProperty(std::string name, PropertyValue initial);
    // Called after a property has taken a new value; canonicalName is the declared spelling.
    virtual void propertyChanged(const std::string &canonicalName) { (void)canonicalName; }

private:
    struct Entry {
        std::string name;
        PropertyValue value;
    };
    const Entry &entry(std::string_view name) const;
    Entry *find(std::string_view name);
    const Entry *find(std::string_view name) const;
    std::vector<Entry> entries_;
};

// Builds a Property block: entries back to back, each the name, one byte 0x20 and the value
// (Boolean one byte, Int32 four bytes big-endian, Color three bytes R G B, String a four-byte
// big-endian length and the bytes).
class PropertyBlock {
public:
    PropertyBlock &boolean(std::string_view name, bool value);
    PropertyBlock &int32(std::string_view name, int32_t value);
    PropertyBlock &color(std::string_view name, Color value);
    PropertyBlock &string(std::string_view name, std::string_view value);
    const std::string &bytes() const { return bytes_; }

private:
    void key(std::string_view name);
    std::string bytes_;
};

// Applies a Property block to an object, entry by entry, in block order. The value's length and
// encoding follow the type that the object declares for the key. A key the object does not
// declare, a truncated entry or a Boolean byte other than 0 or 1 raise ProgrammingError: a block
// is part of the program, so a bad one is a mistake to see at once.
void SetProperties(PropertyHolder &object, std::string_view block);

}  // namespace framework
