/*
 * Hands the command line to VantorelApp::main, whose result becomes the exit status.
 */
#include "app/VantorelApp.h"

int main(int argc, char** argv) { return vantorel::VantorelApp::main(argc, argv); }
