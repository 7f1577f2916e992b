#pragma once

// One function per subcommand; each returns the process exit status
// (0 success, 1 differences or errors found, 2 the command failed).
int RunDvxn(int argc, char** argv);
int RunShow(int argc, char** argv);
int RunCreate(int argc, char** argv);
int RunScan(int argc, char** argv);
int RunNew(int argc, char** argv);
int RunRules(int argc, char** argv);
int RunProbe(int argc, char** argv);
int RunLinks(int argc, char** argv);
int RunUpdate(int argc, char** argv);
int RunKeygen(int argc, char** argv);
int RunSign(int argc, char** argv);
int RunHistory(int argc, char** argv);
