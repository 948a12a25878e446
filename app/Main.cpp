// The client program.
#include "app/ProgramEntry.h"

int main(int argc, char** argv)
{
	return ProgramMain(argc, argv);
}
