#pragma once
// Each command is one file cmd_NAME.cpp; argv[0] is the command's name.
namespace korvane::cli {
int CmdPage(int argc, char** argv);
int CmdProbe(int argc, char** argv);
int CmdDownload(int argc, char** argv);
int CmdType(int argc, char** argv);
int CmdCache(int argc, char** argv);
int CmdIni(int argc, char** argv);
int CmdWatch(int argc, char** argv);
int CmdCapture(int argc, char** argv);
int CmdSniff(int argc, char** argv);
int CmdFetch(int argc, char** argv);
}  // namespace korvane::cli
