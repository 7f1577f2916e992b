#include "base/HelpTexts.h"

namespace {
// Joined from pieces exactly as shown by the Help panel; "\r\n" is a line break.
constexpr const char* kGeneralHelp =
    "Dovrex is freeware and has been available since 2008. "
    "Dovrex is a very important security tool that detects changes in your list of local or web files. It is "
    "intended mostly for advanced computer users. It is very fast. File list for scanning (FLS), in FLS "
    "file, is created by Dovrex initial scan, or by your application if any, or manually by you. The FLS "
    "data reflects the current state of scanned files so when comparing to one taken previously at another "
    "time, Dovrex will provide discrepancies between the two. You can compare your local or web files for "
    "any changes, e.g. by a virus or hacker or legally by some application. Dovrex will not remove a virus "
    "but it can detect a file change that many of antivirus programs omit, so it would be best to run them "
    "both. "
    "\r\n"
    " It is better to do backups of FLS file because it is overwritten (if "
    "there are the changes in a FLS scan) by scanning. In newer versions of Dovrex there is no more a need "
    "for a log file for each FLS file, since old and new analysis, can be done from 'Main' frame by loading "
    "the common last-scan log or FLS file. Dovrex stores the log and other temporary files in a Documents "
    "folder, subfolder 'Calvenor'. And you can examine a log file, or parse it, or scan it."
    "\r\n"
    " If you are a new user to Dovrex, first you need to create the FLS file in 'Action' submenu to "
    "determine the files initial state, then use submenu 'Main' for rescan, at another time. If you need to "
    "add individual file path to FLS file, you should add it with text editor like Notepad and set the "
    "parameters, for the first time, for that file, on your free will. Web mode may become obsolete, but "
    "local mode should work fine.";
constexpr const char* kWebHelp =
    "Dovrex in web mode can verify that web links exist, and also changes in sizes of web files, without "
    "need of downloading the binary web files. You can compare your web pages stored locally on your disk to "
    "those on your web site, i.e. you can verify that all the files are succesfully uploaded or have been "
    "changed by any. If you have the web links to other web sites you can check the broken links and file "
    "version changes. One reason of web file changes could be because text files (*.html, *.js,...) stored "
    "on Unix have the different filesizes than original on Windows. New web mode type 4 is more powerful "
    "than old type 1. The only difference in syntax between old and new type is that new type for URLs can "
    "contain prefix http:// or https://. You can use both http and https links in one FLS file. You can "
    "comment an URL to scan with #. For text web files type 1 and type 4 use different approach "
    "so the filesizes could be different between these types for the same URL, but both methods detect "
    "changes. Information of some web files can be protected from Dovrex and can report the errors. For type "
    "4 it also reports the errors for slow web site loading."
    "\r\n"
    "Row structure of FLS:   <URL>,<new filesize>,<old filesize>"
    "\r\n"
    "For example:   \"files.example.org:8080/pub/tools/setup.zip\",\"123\",\"123\""
    "\r\n"
    " Each web link for type 1, Dovrex scans max. 10 times in case of errors."
    " With force-error mode URL counts and application counts must be the same. For type 1, https sites "
    "probably can only be partially scanned (maybe only e.g. image files JPG, GIF, or e.g. JS).";
constexpr const char* kLocalHelp =
    "Dovrex in local mode helps you to track the file changes on your computer. For example, list of hard "
    "disk files, or your storage on CD/DVD (if burning was reliable or there was a media damage), or USB "
    "memory. You can also compare two different folders by using the relative paths, meaning you can check "
    "your backups. You can also scan the very large files. "
    " Row structure of FLS:"
    "\r\n"
    "   <filename>,<new filesize>,<old filesize>,<new DVXN>,<old DVXN>"
    "\r\n"
    "You can comment the file names to scan with #. DVXN is similar to a MD5 checksum and indicates a file "
    "change, together with a filesize."
    "\r\n"
    "An example is to create the FLS file for particular folder and scan your computer. "
    "\r\n"
    "In a creating the FLS for USB memories you have to use a relative path."
    " File change doesn't necessarily mean the file has been maliciously changed. Some types of files can be "
    "changed by its application only by using it (e.g. viewing some types of files: DOC, XLS; some MP3 "
    "players can change MP3 tags in MP3 files). But an alarm is in a case of unexpected change of file types "
    "such as EXE, DLL, ZIP, RAR files, etc.";
}  // namespace

std::string HelpText(int index) {
    switch (index) {
        case 0:
            return kGeneralHelp;
        case 1:
            return kWebHelp;
        case 2:
            return kLocalHelp;
        default:
            return {};
    }
}
