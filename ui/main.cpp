#include "ui/viewer.h"

int main() { return runViewer(); }
