// What the window system keeps to the end of a process that opened it:
// fontconfig's caches held by the windows' text (they cannot be given back
// under it) and GTK's own type and theme data. Not leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libgtk-3.so\n"
         "leak:libgdk-3.so\n"
         "leak:libpango-1.0.so\n"
         "leak:libpangoft2-1.0.so\n";
}
