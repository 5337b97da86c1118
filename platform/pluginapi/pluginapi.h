/* The plug-in interface between the runtime and its plug-ins, as plain C for x86-64 Linux.
 * Both sides include this header and nothing of each other: the runtime loads a plug-in with
 * dlopen, calls its one export PluginMain with a resolver, and the plug-in reaches the
 * runtime only through the entry points the resolver gives it.
 *
 * Integer and Color values are 32-bit. A word of a record that holds an address or an object
 * reference is pointer-sized here, in the field order of the 32-bit records it comes from. */
#ifndef KELVARO_PLUGINAPI_H
#define KELVARO_PLUGINAPI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Any runtime object: pictures, memory blocks, Graphics and objects of plug-in classes. */
typedef void *RuntimeObject;

/* Answers the address of the named entry point, or 0 for a name the runtime does not offer. */
typedef void *(*EntryPointResolver)(const char *name);

/* The plug-in's one export; the runtime calls it once, right after loading the plug-in. */
typedef void (*PluginMainFunction)(EntryPointResolver resolver);

/* One member function of a class. */
typedef struct {
    void *function;          /* plug-in: the member function, called with the object first */
    void *setter;            /* plug-in: the setter, or 0 when the member has none */
    const char *declaration; /* plug-in: "Col(i as integer) as color"; the runtime binds by it */
    uint32_t flags;          /* plug-in, adjusted by the plug-in at registration; runtime reads */
} MethodDefinition;

/* A String crosses the boundary as two arguments: the address of its bytes, exactly as the String
 * holds them (NUL bytes included, no NUL after the last; valid only for the length of the call;
 * 0 allowed when the length is 0), then their count as an int32_t. A String setter is thus
 * void setter(RuntimeObject object, const char *bytes, int32_t length). */

/* The getter or setter value that tells the runtime to read or write the field itself. */
#define PropertyFieldAccess ((void *)(intptr_t)-1)

/* One property of a class. */
typedef struct {
    const char *group;     /* plug-in: group name, 0 for none */
    const char *name;      /* plug-in: "Count" */
    const char *type;      /* plug-in: "Integer" */
    uint32_t flags;        /* plug-in, adjusted at registration */
    void *getter;          /* plug-in: a function, PropertyFieldAccess, or 0: not readable */
    void *setter;          /* plug-in: a function, PropertyFieldAccess, or 0: not writable */
    int32_t fieldPosition; /* plug-in: byte offset of the field inside the instance data */
    void *reserved[3];     /* 0 */
} PropertyDefinition;

/* The class record a plug-in registers; it stays in place for the life of the process. */
typedef struct {
    int32_t version;                    /* plug-in: record version, 9 */
    const char *name;                   /* plug-in: class name */
    const char *superName;              /* plug-in: superclass name, 0 for none */
    int32_t dataSize;                   /* plug-in: instance data bytes, rounded up to a
                                           multiple of 16 by the plug-in at registration */
    int32_t dataOffset;                 /* runtime, at registration: instance data lies at the
                                           object's address plus this; 0 until then */
    void (*constructor)(RuntimeObject); /* plug-in: run on a new object, or 0 */
    void (*destructor)(RuntimeObject);  /* plug-in: run before the object goes, or 0 */
    PropertyDefinition *properties;     /* plug-in: property records, or 0 */
    int32_t propertyCount;              /* plug-in: how many */
    MethodDefinition *methods;          /* plug-in: method records, or 0 */
    int32_t methodCount;                /* plug-in: how many */
    void *reserved[9];                  /* 0 */
    uint32_t flags;                     /* plug-in: class flags */
    PropertyDefinition *properties2;    /* plug-in: second property list, or 0 */
    int32_t propertyCount2;             /* plug-in: how many */
    MethodDefinition *methods2;         /* plug-in: second method list, or 0 */
    int32_t methodCount2;               /* plug-in: how many */
} ClassDefinition;

/* Description types of a picture. */
#define PictureDescriptionGWorld 4
#define PictureDescriptionRowTable 10

/* A locked picture's pixels as the runtime describes them. */
typedef struct {
    int32_t type;      /* runtime: PictureDescriptionGWorld, PictureDescriptionRowTable, 1-3 */
    void *data;        /* runtime: the off-screen record (GWorld) or the row-table bitmap record */
    int32_t width;     /* runtime: pixels */
    int32_t height;    /* runtime: pixels */
    int32_t reserved;  /* 0 */
} PictureDescription;

/* The row-table bitmap record keeps the byte offsets it has on its original platform: an
 * int32_t 0 at 0, the width at 4, the height at 8, a non-zero int32_t at 7224, and the row
 * table's address (pointer-sized, unaligned: read it with memcpy) at 7228. The row table holds
 * one row address per row, top row first; each row is width little-endian 0xAARRGGBB words. */
#define RowTableWidthOffset 4
#define RowTableHeightOffset 8
#define RowTableValidOffset 7224
#define RowTableRowsOffset 7228
#define RowTableRecordSize (RowTableRowsOffset + sizeof(void *))

/* The runtime's entry points: the one list of their names and types, from which the runtime's
 * table, every plug-in's look-ups and the tests' runtime are built. Each line is
 *     X(Id, "name", result type, (parameters))
 * and gives the function type IdFunction below. A result marked (ref) carries one reference that
 * the caller releases with UnlockObject. The last two are offered by our runtime beyond the
 * published set; a plug-in treats their absence as if they had never been offered. */
#define PLUGIN_ENTRY_POINTS(X)                                                                   \
    X(RegisterPluginVersion, "RegisterPluginVersion", void, (int32_t version))                   \
    X(GetRuntimeVersion, "GetRuntimeVersion", double, (void))                                    \
    X(PluginRegisterClass, "PluginRegisterClass", void, (ClassDefinition * definition))          \
    X(LockObject, "LockObject", void, (RuntimeObject object))                                    \
    X(UnlockObject, "UnlockObject", void, (RuntimeObject object))                                \
    /* Describes the picture in its own type and locks the description; 1 when it did. */        \
    X(LockPictureDescription, "lockPictureDescription", int32_t,                                 \
      (RuntimeObject picture, PictureDescription * description))                                 \
    /* Granted, and the description filled in that type, when the low byte is non-zero. */       \
    X(LockPictureDescriptionOfType, "LockPictureDescriptionOfType", int32_t,                     \
      (RuntimeObject picture, PictureDescription * description, int32_t type))                   \
    /* Ends the lock of either call above. */                                                    \
    X(UnlockPictureDescription, "unlockPictureDescription", void, (RuntimeObject picture))       \
    /* The picture's pixels were changed directly. */                                            \
    X(PictureClearCache, "PictureClearCache", void, (RuntimeObject picture))                     \
    /* The object's method of that declaration, called with the object first; 0 for none. */     \
    X(LoadObjectMethod, "LoadObjectMethod", void *,                                              \
      (RuntimeObject object, const char *declaration))                                           \
    /* The picture's Graphics object (ref), or 0. */                                             \
    X(PluginPictureGraphicsGetter, "pluginPictureGraphicsGetter", RuntimeObject,                 \
      (RuntimeObject picture))                                                                   \
    /* A new picture or memory block (ref), or 0. */                                             \
    X(NewPicture, "newPicture", RuntimeObject, (int32_t width, int32_t height, int32_t depth))   \
    X(NewMemoryBlock, "newMemoryBlock", RuntimeObject, (int32_t size))                           \
    X(MemoryBlockGetPtr, "memoryBlockGetPtr", void *, (RuntimeObject block))                     \
    X(MemoryBlockGetSize, "memoryBlockGetSize", int32_t, (RuntimeObject block))                  \
    /* A FolderItem's path as the system's bytes, valid while it lives; 0 for another object. */ \
    X(FolderItemGetNativePath, "folderItemGetNativePath", const char *, (RuntimeObject file))

#define PLUGIN_ENTRY_POINT_TYPE(Id, name, Result, Parameters) typedef Result(*Id##Function) Parameters;
PLUGIN_ENTRY_POINTS(PLUGIN_ENTRY_POINT_TYPE)
#undef PLUGIN_ENTRY_POINT_TYPE

#ifdef __cplusplus
}
#endif

#endif
