// Placeholder until the daemon lands.
int ostrivelDaemonMain(int, char**) { return 0; }
