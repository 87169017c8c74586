// Placeholder until the terminal machine is wired.
int main() { return 0; }
