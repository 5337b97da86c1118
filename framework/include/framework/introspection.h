// The members a class lists by name for the framework's introspection: methods with their
// parameter and result types, controls as members of their control class, and properties.
#pragma once

#include <span>
#include <string_view>

namespace framework {

enum class Scope { Public, Protected, Private };

struct MemberInfo {
    std::string_view name;
    std::string_view parameters;  // "Picture, Int32, Int32"; "" for none
    std::string_view result;      // "" for none
    Scope scope = Scope::Public;
    std::string_view attributes = {};  // "Hidden" or ""
};

struct PropertyInfo {
    std::string_view name;
    std::string_view type;
    Scope scope = Scope::Public;
};

struct ClassInfo {
    std::string_view registeredName;
    std::span<const MemberInfo> members;
    std::span<const PropertyInfo> properties;
    Scope scope = Scope::Public;  // the class's own
};

}  // namespace framework
