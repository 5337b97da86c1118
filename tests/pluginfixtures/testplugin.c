/* A plug-in built only for the runtime's tests: one class with a field property, a method with a
 * setter, and a constructor and destructor that leave traces the tests can read. */
#include "realplugin.h"

#include <string.h>

typedef struct {
    int32_t count;
    int32_t value;
    int32_t constructed;
} ThingData;

static REALclassDefinition thingClass;
static int32_t destroyed;

static ThingData *dataOf(REALobject object) {
    return (ThingData *)((char *)object + thingClass.dataOffset);
}

static void construct(REALobject object) {
    dataOf(object)->constructed = 1;
    dataOf(object)->count = 7;
}

static void destruct(REALobject object) {
    (void)object;
    ++destroyed;
}

static int32_t getValue(REALobject object, int32_t add) { return dataOf(object)->value + add; }

static void setValue(REALobject object, int32_t add, int32_t value) {
    dataOf(object)->value = value - add;
}

static int32_t destructions(REALobject object) {
    (void)object;
    return destroyed;
}

static REALproperty properties[] = {
    {0, "Count", "Integer", 0, REALPropertyFieldAccess, REALPropertyFieldAccess, 0, {0, 0, 0}},
};

static REALmethodDefinition methods[] = {
    {(void *)getValue, (void *)setValue, "Value(add as integer) as integer", 0},
    {(void *)destructions, 0, "Destructions as integer", 0},
};

__attribute__((visibility("default"))) void REALPluginMain(REALEntryPointResolver resolver) {
    PluginRegisterClassFunction registerClass =
        (PluginRegisterClassFunction)resolver("PluginRegisterClass");
    memset(&thingClass, 0, sizeof thingClass);
    thingClass.version = 9;
    thingClass.name = "TestThing";
    thingClass.dataSize = sizeof(ThingData);
    thingClass.constructor = construct;
    thingClass.destructor = destruct;
    thingClass.properties = properties;
    thingClass.propertyCount = 1;
    thingClass.methods = methods;
    thingClass.methodCount = 2;
    if (registerClass)
        registerClass(&thingClass);
}
