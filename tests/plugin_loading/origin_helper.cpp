// A helper library that a plug-in finds in its own folder.
extern "C" __attribute__((visibility("default"))) double origin_helper_escape() { return 3.0; }
