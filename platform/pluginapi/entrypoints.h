// The list of the runtime's entry points (pluginapi.h) as C++ sees it: each entry's name and
// function type by an enumerator, so that a runtime's table and a plug-in's look-ups are built
// from the one list and the compiler checks every function against its entry's type.
#pragma once

#include "pluginapi.h"

#include <cstddef>
#include <iterator>

namespace pluginapi {

enum class Entry : std::size_t {
#define PLUGINAPI_ENTRY_ID(Id, name, Result, Parameters) Id,
    PLUGIN_ENTRY_POINTS(PLUGINAPI_ENTRY_ID)
#undef PLUGINAPI_ENTRY_ID
};

inline constexpr const char *entryNames[] = {
#define PLUGINAPI_ENTRY_NAME(Id, name, Result, Parameters) name,
    PLUGIN_ENTRY_POINTS(PLUGINAPI_ENTRY_NAME)
#undef PLUGINAPI_ENTRY_NAME
};

inline constexpr std::size_t entryCount = std::size(entryNames);

template <Entry E>
struct EntryType;
#define PLUGINAPI_ENTRY_TYPE(Id, name, Result, Parameters) \
    template <>                                            \
    struct EntryType<Entry::Id> {                          \
        using Function = Id##Function;                     \
    };
PLUGIN_ENTRY_POINTS(PLUGINAPI_ENTRY_TYPE)
#undef PLUGINAPI_ENTRY_TYPE

template <Entry E>
using Function = typename EntryType<E>::Function;

template <Entry E>
inline constexpr const char *nameOf = entryNames[static_cast<std::size_t>(E)];

// What a resolver answered for entry E, as E's function type; null stays null.
template <Entry E>
Function<E> as(void *address) {
    return reinterpret_cast<Function<E>>(address);
}

// Asks the resolver for entry E; null for a missing resolver or entry.
template <Entry E>
Function<E> resolve(EntryPointResolver resolver) {
    return resolver ? as<E>(resolver(nameOf<E>)) : nullptr;
}

// One line of a runtime's table. Only a function of exactly E's type makes one.
struct Offer {
    const char *name;
    void *address;
};

template <Entry E>
Offer offer(Function<E> function) {
    return {nameOf<E>, reinterpret_cast<void *>(function)};
}

}  // namespace pluginapi

// The runtime's whole table, built from the list: every entry point offered by the function of
// the same Id that the including file defines in scope.
#define PLUGINAPI_OFFER(Id, name, Result, Parameters) ::pluginapi::offer<::pluginapi::Entry::Id>(Id),
#define PLUGINAPI_RUNTIME_TABLE {PLUGIN_ENTRY_POINTS(PLUGINAPI_OFFER)}
