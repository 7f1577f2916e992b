#pragma once

// Whether the arguments (argv[0] is the command's name) name --site before any "--": create and
// new then work on a live web site, in the program of the web commands.
bool NamesSiteOption(int argc, char** argv);
