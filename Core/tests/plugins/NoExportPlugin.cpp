// A library that is no plug-in: it lacks the export CreatePluginFunc.
extern "C" int NotAPluginFactory() { return 1; }
