// Stands in for the VPN background service: it does nothing and ends.
int main() { return 0; }
