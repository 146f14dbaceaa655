// The desktop application's entry point. The window, the settings and the
// command channel arrive with the shell; for now it starts and exits cleanly.
int main() { return 0; }
