/* A plug-in built only for the runtime's tests: one class with a field property, a method with a
 * setter, and a constructor and destructor that leave traces the tests can read. */
#include "pluginapi.h"

#include <string.h>

/* count comes first to match the Count property's field position 0. value backs Value, and
   constructed records that the constructor ran. */
typedef struct {
    int32_t count;
    int32_t value;
    int32_t constructed;
} ThingData;

/* PluginMain zeroes this record, dataOffset included. dataOf adds whatever offset the record holds
   when an object is reached. */
static ClassDefinition thingClass;
/* Counts destructor calls over all objects of the loaded library, for Destructions to report. */
static int32_t destroyed;

static ThingData *dataOf(RuntimeObject object) {
    return (ThingData *)((char *)object + thingClass.dataOffset);
}

/* value is left untouched, so it keeps whatever the runtime's fresh instance data held. */
static void construct(RuntimeObject object) {
    dataOf(object)->constructed = 1;
    dataOf(object)->count = 7;
}

static void destruct(RuntimeObject object) {
    (void)object;
    ++destroyed;
}

/* The getter and setter are inverse: setting Value(3) to 10 stores 7, after which Value(3) reads
   10 and Value(0) reads 7. */
static int32_t getValue(RuntimeObject object, int32_t add) { return dataOf(object)->value + add; }

static void setValue(RuntimeObject object, int32_t add, int32_t value) {
    dataOf(object)->value = value - add;
}

static int32_t destructions(RuntimeObject object) {
    (void)object;
    return destroyed;
}

static PropertyDefinition properties[] = {
    {0, "Count", "Integer", 0, PropertyFieldAccess, PropertyFieldAccess, 0, {0, 0, 0}},
};

static MethodDefinition methods[] = {
    {(void *)getValue, (void *)setValue, "Value(add as integer) as integer", 0},
    {(void *)destructions, 0, "Destructions as integer", 0},
};

__attribute__((visibility("default"))) void PluginMain(EntryPointResolver resolver) {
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
    /* Without PluginRegisterClass the class stays unregistered and PluginMain simply returns. */
    if (registerClass)
        registerClass(&thingClass);
}
