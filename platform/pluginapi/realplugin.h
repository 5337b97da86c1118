/* The plug-in interface between the runtime and its plug-ins, as plain C for x86-64 Linux.
 * Both sides include this header and nothing of each other: the runtime loads a plug-in with
 * dlopen, calls its one export REALPluginMain with a resolver, and the plug-in reaches the
 * runtime only through the entry points the resolver gives it.
 *
 * Integer and Color values are 32-bit. A word of a record that holds an address or an object
 * reference is pointer-sized here, in the field order of the 32-bit records it comes from. */
#ifndef KELVARO_REALPLUGIN_H
#define KELVARO_REALPLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Any runtime object: pictures, memory blocks, Graphics and objects of plug-in classes. */
typedef void *REALobject;

/* Answers the address of the named entry point, or 0 for a name the runtime does not offer. */
typedef void *(*REALEntryPointResolver)(const char *name);

/* The plug-in's one export; the runtime calls it once, right after loading the plug-in. */
typedef void (*REALPluginMainFunction)(REALEntryPointResolver resolver);

/* One member function of a class. */
typedef struct {
    void *function;          /* plug-in: the member function, called with the object first */
    void *setter;            /* plug-in: the setter, or 0 when the member has none */
    const char *declaration; /* plug-in: "Col(i as integer) as color"; the runtime binds by it */
    uint32_t flags;          /* plug-in, adjusted by the plug-in at registration; runtime reads */
} REALmethodDefinition;

/* A String crosses the boundary as two arguments: the address of its bytes, exactly as the String
 * holds them (NUL bytes included, no NUL after the last; valid only for the length of the call;
 * 0 allowed when the length is 0), then their count as an int32_t. A String setter is thus
 * void setter(REALobject object, const char *bytes, int32_t length). */

/* The getter or setter value that tells the runtime to read or write the field itself. */
#define REALPropertyFieldAccess ((void *)(intptr_t)-1)

/* One property of a class. */
typedef struct {
    const char *group;     /* plug-in: group name, 0 for none */
    const char *name;      /* plug-in: "Count" */
    const char *type;      /* plug-in: "Integer" */
    uint32_t flags;        /* plug-in, adjusted at registration */
    void *getter;          /* plug-in: a function, REALPropertyFieldAccess, or 0: not readable */
    void *setter;          /* plug-in: a function, REALPropertyFieldAccess, or 0: not writable */
    int32_t fieldPosition; /* plug-in: byte offset of the field inside the instance data */
    void *reserved[3];     /* 0 */
} REALproperty;

/* The class record a plug-in registers; it stays in place for the life of the process. */
typedef struct {
    int32_t version;                    /* plug-in: record version, 9 */
    const char *name;                   /* plug-in: class name */
    const char *superName;              /* plug-in: superclass name, 0 for none */
    int32_t dataSize;                   /* plug-in: instance data bytes, rounded up to a
                                           multiple of 16 by the plug-in at registration */
    int32_t dataOffset;                 /* runtime, at registration: instance data lies at the
                                           object's address plus this; 0 until then */
    void (*constructor)(REALobject);    /* plug-in: run on a new object, or 0 */
    void (*destructor)(REALobject);     /* plug-in: run before the object goes, or 0 */
    REALproperty *properties;           /* plug-in: property records, or 0 */
    int32_t propertyCount;              /* plug-in: how many */
    REALmethodDefinition *methods;      /* plug-in: method records, or 0 */
    int32_t methodCount;                /* plug-in: how many */
    void *reserved[9];                  /* 0 */
    uint32_t flags;                     /* plug-in: class flags */
    REALproperty *properties2;          /* plug-in: second property list, or 0 */
    int32_t propertyCount2;             /* plug-in: how many */
    REALmethodDefinition *methods2;     /* plug-in: second method list, or 0 */
    int32_t methodCount2;               /* plug-in: how many */
} REALclassDefinition;

/* Description types of a picture. */
#define REALPictureDescriptionGWorld 4
#define REALPictureDescriptionRowTable 10

/* A locked picture's pixels as the runtime describes them. */
typedef struct {
    int32_t type;      /* runtime: REALPictureDescriptionGWorld, REALPictureDescriptionRowTable, 1-3 */
    void *data;        /* runtime: the off-screen record (GWorld) or the row-table bitmap record */
    int32_t width;     /* runtime: pixels */
    int32_t height;    /* runtime: pixels */
    int32_t reserved;  /* 0 */
} REALpictureDescription;

/* The row-table bitmap record keeps the byte offsets it has on its original platform: an
 * int32_t 0 at 0, the width at 4, the height at 8, a non-zero int32_t at 7224, and the row
 * table's address (pointer-sized, unaligned: read it with memcpy) at 7228. The row table holds
 * one row address per row, top row first; each row is width little-endian 0xAARRGGBB words. */
#define REALRowTableWidthOffset 4
#define REALRowTableHeightOffset 8
#define REALRowTableValidOffset 7224
#define REALRowTableRowsOffset 7228
#define REALRowTableRecordSize (REALRowTableRowsOffset + sizeof(void *))

/* The types of the runtime's entry points, by name. */
typedef void (*RegisterPluginVersionFunction)(int32_t version);                /* "RegisterPluginVersion" */
typedef double (*REALGetRBVersionFunction)(void);                              /* "REALGetRBVersion" */
typedef void (*PluginRegisterClassFunction)(REALclassDefinition *definition);  /* "PluginRegisterClass" */
typedef void (*REALLockObjectFunction)(REALobject object);                     /* "REALLockObject" */
typedef void (*REALUnlockObjectFunction)(REALobject object);                   /* "REALUnlockObject" */
typedef int32_t (*LockPictureDescriptionFunction)(REALobject picture,
                                                  REALpictureDescription *description); /* "lockPictureDescription" */
typedef int32_t (*REALLockPictureDescriptionFunction)(REALobject picture,
                                                      REALpictureDescription *description,
                                                      int32_t type); /* "REALLockPictureDescription": granted when the low byte is non-zero */
typedef void (*UnlockPictureDescriptionFunction)(REALobject picture);          /* "unlockPictureDescription" */
typedef void (*REALPictureClearCacheFunction)(REALobject picture);             /* "REALPictureClearCache" */
typedef void *(*REALLoadObjectMethodFunction)(REALobject object, const char *declaration); /* "REALLoadObjectMethod" */
typedef REALobject (*PluginPictureGraphicsGetterFunction)(REALobject picture); /* "pluginPictureGraphicsGetter" (ref) */
typedef REALobject (*NewPictureFunction)(int32_t width, int32_t height, int32_t depth); /* "newPicture" (ref) */
typedef REALobject (*NewMemoryBlockFunction)(int32_t size);                    /* "newMemoryBlock" (ref) */
typedef void *(*MemoryBlockGetPtrFunction)(REALobject block);                  /* "memoryBlockGetPtr" */
/* Offered by our runtime beyond the published set; a plug-in treats its absence as if it had
 * never been offered. */
typedef int32_t (*MemoryBlockGetSizeFunction)(REALobject block);               /* "memoryBlockGetSize" */
/* A FolderItem's path as the system's bytes, valid while the FolderItem lives; 0 for another
 * kind of object. */
typedef const char *(*FolderItemGetNativePathFunction)(REALobject file);       /* "folderItemGetNativePath" */

#ifdef __cplusplus
}
#endif

#endif
