// Property storage and the Property block codec.
#include "framework/properties.h"

#include "framework/object.h"

#include <algorithm>
#include <cctype>

namespace framework {

namespace {

// Compares names byte by byte, ignoring ASCII case, so "left" and "Left" name the same property.
// The cast to unsigned char keeps bytes from 0x80 out of tolower's undefined negative range. The
// sizes are compared first, so std::equal never reads past the end of b.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Used only to build error messages. "?" covers a value outside the listed enumerators.
const char *typeName(PropertyType t) {
    switch (t) {
    case PropertyType::Boolean: return "Boolean";
    case PropertyType::Int32: return "Int32";
    case PropertyType::Color: return "Color";
    case PropertyType::String: return "String";
    case PropertyType::Single: return "Single";
    }
    return "?";
}

// Reads count bytes starting at at, most significant byte first: bytes 01 02 03 give 0x010203.
// Callers check with need() that the bytes are present.
uint32_t readBigEndian(std::string_view bytes, size_t at, size_t count) {
    uint32_t v = 0;
    for (size_t i = 0; i < count; ++i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

// Writes the low count bytes of v, most significant byte first. For example, v = 0x00AABBCC with
// count 3 appends AA BB CC.
void appendBigEndian(std::string &out, uint32_t v, int count) {
    for (int shift = 8 * (count - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

}  // namespace

// Relies on PropertyType's enumerators being in the same order as PropertyValue's alternatives.
PropertyType typeOf(const PropertyValue &value) {
    return static_cast<PropertyType>(value.index());
}

// Because names are compared without case, declaring "text" after "Text" also throws. Entries keep
// their declaration order, and propertyNames reports them in that order.
void PropertyHolder::declareProperty(std::string name, PropertyValue initial) {
    if (find(name))
        throw ProgrammingError("property " + name + " declared twice");
    entries_.push_back({std::move(name), std::move(initial)});
}

// Linear search that returns the first matching entry, or nullptr when none matches.
PropertyHolder::Entry *PropertyHolder::find(std::string_view name) {
    for (auto &e : entries_)
        if (sameName(e.name, name))
            return &e;
    return nullptr;
}

// Reuses the non-const search. The entry is handed back as const, so nothing is written through
// it.
const PropertyHolder::Entry *PropertyHolder::find(std::string_view name) const {
    return const_cast<PropertyHolder *>(this)->find(name);
}

const PropertyHolder::Entry &PropertyHolder::entry(std::string_view name) const {
    if (const Entry *e = find(name))
        return *e;
    throw ProgrammingError("unknown property " + std::string(name));
}

bool PropertyHolder::hasProperty(std::string_view name) const { return find(name) != nullptr; }

PropertyType PropertyHolder::propertyType(std::string_view name) const {
    return typeOf(entry(name).value);
}

const PropertyValue &PropertyHolder::property(std::string_view name) const {
    return entry(name).value;
}

// The new value must hold exactly the declared alternative: assigning an int32_t to a Single
// property throws rather than converting. propertyChanged receives the stored spelling of the
// name, not the caller's, so overrides can compare it exactly.
void PropertyHolder::setProperty(std::string_view name, PropertyValue value) {
    Entry *e = find(name);
    if (!e)
        throw ProgrammingError("unknown property " + std::string(name));
    if (value.index() != e->value.index())
        throw ProgrammingError("property " + e->name + " is " + typeName(typeOf(e->value)) +
                               ", not " + typeName(typeOf(value)));
    e->value = std::move(value);
    propertyChanged(e->name);
}

std::vector<std::string> PropertyHolder::propertyNames() const {
    std::vector<std::string> names;
    for (const auto &e : entries_)
        names.push_back(e.name);
    return names;
}

// The typed getters throw ProgrammingError for an unknown name and std::bad_variant_access when
// the property holds another type.
bool PropertyHolder::booleanProperty(std::string_view name) const {
    return std::get<bool>(entry(name).value);
}
int32_t PropertyHolder::int32Property(std::string_view name) const {
    return std::get<int32_t>(entry(name).value);
}
Color PropertyHolder::colorProperty(std::string_view name) const {
    return std::get<Color>(entry(name).value);
}
const std::string &PropertyHolder::stringProperty(std::string_view name) const {
    return std::get<std::string>(entry(name).value);
}
float PropertyHolder::singleProperty(std::string_view name) const {
    return std::get<float>(entry(name).value);
}

// Each entry starts with its name and a space. The name must contain no space, since SetProperties
// takes the name up to the first one.
void PropertyBlock::key(std::string_view name) {
    bytes_.append(name);
    bytes_.push_back(' ');
}

// A Boolean takes one byte, 0 or 1.
PropertyBlock &PropertyBlock::boolean(std::string_view name, bool value) {
    key(name);
    bytes_.push_back(value ? 1 : 0);
    return *this;
}

PropertyBlock &PropertyBlock::int32(std::string_view name, int32_t value) {
    key(name);
    appendBigEndian(bytes_, static_cast<uint32_t>(value), 4);
    return *this;
}

PropertyBlock &PropertyBlock::color(std::string_view name, Color value) {
    key(name);
    // Only the low 24 bits of the colour are written.
    appendBigEndian(bytes_, value, 3);
    return *this;
}

PropertyBlock &PropertyBlock::string(std::string_view name, std::string_view value) {
    key(name);
    // A string is its 4-byte length followed by its bytes, so it may contain spaces or zero bytes.
    appendBigEndian(bytes_, static_cast<uint32_t>(value.size()), 4);
    bytes_.append(value);
    return *this;
}

// Decodes the entries PropertyBlock writes, reading each one by the type the object declares for
// that name. Each entry is set before the next is read, so a block that throws partway leaves its
// earlier entries applied. For example, "Width " followed by 00 00 00 64 sets Width to 100.
void SetProperties(PropertyHolder &object, std::string_view block) {
    size_t at = 0;
    while (at < block.size()) {
        const size_t space = block.find(' ', at);
        if (space == std::string_view::npos || space == at)
            throw ProgrammingError("property block: entry without a name at byte " +
                                   std::to_string(at));
        const std::string name(block.substr(at, space - at));
        at = space + 1;
        // Compares n with the bytes that remain rather than computing at + n, so a huge string
        // length cannot overflow the sum.
        const auto need = [&](size_t n) {
            if (block.size() - at < n)
                throw ProgrammingError("property block: value of " + name + " is cut short");
        };
        PropertyValue value;
        // propertyType throws for a name the object does not declare.
        switch (object.propertyType(name)) {
        case PropertyType::Boolean: {
            need(1);
            const auto b = static_cast<unsigned char>(block[at]);
            if (b > 1)
                throw ProgrammingError("property block: Boolean " + name + " holds " +
                                       std::to_string(b));
            value = b == 1;
            at += 1;
            break;
        }
        case PropertyType::Int32:
            need(4);
            value = static_cast<int32_t>(readBigEndian(block, at, 4));
            at += 4;
            break;
        case PropertyType::Color:
            need(3);
            value = static_cast<Color>(readBigEndian(block, at, 3));
            at += 3;
            break;
        case PropertyType::String: {
            need(4);
            const uint32_t length = readBigEndian(block, at, 4);
            at += 4;
            need(length);
            value = std::string(block.substr(at, length));
            at += length;
            break;
        }
        case PropertyType::Single:
            // PropertyBlock writes no Single values, so a Single property named in a block is
            // rejected.
            throw ProgrammingError("property block: " + name + " cannot be set by a block");
        }
        object.setProperty(name, std::move(value));
    }
}

}  // namespace framework
