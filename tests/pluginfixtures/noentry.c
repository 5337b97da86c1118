/* A shared library that is no plug-in: it has no PluginMain. */
__attribute__((visibility("default"))) int notAPlugin(void) { return 1; }
