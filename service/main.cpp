int ostrivelDaemonMain(int argc, char** argv);
int main(int argc, char** argv) { return ostrivelDaemonMain(argc, argv); }
