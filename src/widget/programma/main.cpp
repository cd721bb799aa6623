/*
 * Hands the arguments to voer_uit, which ends the process itself.
 */
#include "programma/startup.h"

int main(int argc, char** argv) { tervalo::voer_uit(argc, argv); }
