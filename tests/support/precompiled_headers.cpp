// The program in which a precompiled header shared by the test programs is
// compiled (see tests/CMakeLists.txt); it runs no tests.
