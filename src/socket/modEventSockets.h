#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class CEventSocket;
class HandleRegistry;

// What all socket objects share: the network start-up counted over living objects, the registries
// that route each notification to the object owning its handle, and the error texts.
//
// Notifications reach the owners as the two private messages of the message-window model: 0x8000 for a
// finished host look-up (wParam the look-up handle, error in the high 16 bits of lParam) and 0x8001
// for socket readiness (wParam the socket, kind in the low and error in the high 16 bits). Here a
// QSocketNotifier per socket and direction turns readiness into those kinds, and QHostInfo does the
// look-ups (its look-up id is the handle). Everything runs on the thread of the event loop, and the
// notifications are handed over one at a time in the order they arose: one raised while a handler
// is still running (a handler that pumps events) waits until that handler has returned.
namespace modEventSockets {

constexpr unsigned kMsgLookupDone = 0x8000;
constexpr unsigned kMsgSocketNotify = 0x8001;

enum NotifyKind : unsigned { kFdRead = 1, kFdWrite = 2, kFdAccept = 8, kFdConnect = 16, kFdClose = 32 };

// Start-up and clean-up, called by every socket object when it is created and destroyed.
void InitiateProcesses();
void FinalizeProcesses();

// The socket registry. Every registered socket is watched for the five kinds; `selectEvents` is
// false for an accepted connection, which on this platform is watched all the same since nothing
// is inherited from the listening socket.
bool RegisterSocket(int handle, CEventSocket* owner, bool selectEvents);
void DeregisterSocket(int handle);
// True while the handle is among the registered sockets.
bool IsRegistered(int handle);
// Hands a registered socket to another owner (a held connection accepted by the application).
void SetSocketOwner(int handle, CEventSocket* owner);

// The look-up registry.
void RegisterLookup(int handle, CEventSocket* owner);
void DeregisterLookup(int handle);

// The message text of a Windows Sockets error number ("Unknown error." for others).
std::string ErrorText(int number);
// The platform's error codes mapped onto those numbers.
int ErrorFromErrno(int err);
int LastError();  // errno, mapped
int ErrorFromResolver(int gaiResult, int err);

// Hands a notification to the object owning its handle; one for an unknown handle is dropped.
void PostNotification(unsigned msg, int wParam, unsigned lParam);

// What the platform cannot tell by itself about a socket, so that the right kinds are reported:
// a connect was issued (connect 16 follows once it completes), the socket listens (accept 8 for each
// caller), a send would block (write 2 once there is room again).
void WatchConnect(int handle);
void WatchAccept(int handle);
void WatchWrite(int handle);
// A receive or accept was made: the next read or accept notification may come. As with Windows
// sockets, a read notification nobody takes is not repeated for ever.
void Received(int handle);
// Stops watching before the socket is closed and drops what is still queued for it.
void StopWatching(int handle);

// Asynchronous host look-ups: starts one and answers its handle; cancels one; the first IPv4
// address (network byte order) of a finished look-up while its completion is being handled.
int StartLookup(const std::string& name);
void CancelLookup(int handle);
std::optional<std::uint32_t> LookupAnswer(int handle);

// Connections held for the application while its ConnectionRequest handler runs.
void AddPendingAccept(int handle, CEventSocket* holder);
CEventSocket* PendingAccept(int handle);
void RemovePendingAccept(int handle);
int PendingAcceptCount();

// Shows the message of an Error event whose handler asked for it (CancelDisplay set to False).
// The window installs a modal box; without one the message goes to the log.
using ErrorDisplay = std::function<void(const std::string& text, const std::string& title)>;
void SetErrorDisplay(ErrorDisplay display);
void ShowErrorMessage(const std::string& text, const std::string& title);

// State for inspection.
int InstanceCount();
bool IsStarted();
const HandleRegistry& SocketRegistry();
const HandleRegistry& LookupRegistry();
// The registered sockets exist only while at least one socket is registered.
bool RegisteredSocketsExist();
int RegisteredSocketCount();

}  // namespace modEventSockets
