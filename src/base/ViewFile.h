#pragma once

#include <string>

#include "base/ViewerOutcome.h"

class Host;

// Every "view this file" action of the window goes through here (Edit, View log, View output,
// the Show reports): the host opens the file and, when nothing could open it, the user is told
// in the program's own message box, with the path. True when the file was opened; a caller
// shows no "Done." for a step that returned false.
bool ViewFile(Host& host, const std::string& path);

// The message for a file that nothing could open, with advice on what to install or set.
std::string ViewFailedMessage(const std::string& path,
                              const ViewerOutcome& outcome = ViewerOutcome::NothingToOpenWith());

// The Help menu's pages: opens the page at url in the browser and, when it is not installed
// (url empty) or nothing could open it, tells the user which page and what to install.
bool ViewPage(Host& host, const std::string& url, const std::string& page);
