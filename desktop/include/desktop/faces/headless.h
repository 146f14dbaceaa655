// The headless faces of the command channel; each gives the process's
// exit code.
//
// call: runs one command. The reply's JSON text and a line break go to
// standard output and the exit code is 0; a failure's message text and a
// line break go to standard error and the exit code is 1. Logging goes to
// standard error, warnings and above only, so standard output holds
// nothing but the result.
//
// serve: the embedded front end and the command channel over HTTP on
// 127.0.0.1 until SIGINT or SIGTERM. It prints one line
// "http://127.0.0.1:<port>/?token=<token>" to standard output once it
// listens. Requests:
//   GET /<path>            an embedded file; "/" is index.html
//   POST /ipc/<command>    the body is the JSON object of arguments (empty:
//                          none); with Content-Type application/octet-stream
//                          it is a bytes payload
// Every request passes the Host and Origin checks and every command request
// carries the token (request_guard.h); a refused request gets 403 with a
// short plain text. A command's reply is marked by the status alone:
//   200, application/json, the result's JSON text    a result
//   400, application/json, the message as a JSON string   an error
// ("Command {} not found" and argument errors included).
// Every answer carries the window's Content-Security-Policy,
// "Referrer-Policy: no-referrer" and "X-Content-Type-Options: nosniff";
// command replies also "Cache-Control: no-store". A client that is slow to
// send a request's head or body is cut off (serve_server.h).
#pragma once

#include <string>
#include <vector>

#include "desktop/channel/dispatcher.h"
#include "desktop/faces/cli.h"

namespace wiki {

// `call` cannot restart: there is no application to come back.
int run_call_face(const CallMode& mode);
// `command_line` (program name first) is what wiki_app_restart starts again.
int run_serve_face(const ServeMode& mode, const std::vector<std::string>& command_line);

// Makes SIGINT and SIGTERM stop serving instead of ending the process at
// once, whichever thread they reach; safe to call more than once.
void install_stop_signals();
// Blocks until a stop signal came or wake_stop_waiter() was called, once
// per call; both after install_stop_signals(). Then ends the converters
// still running, which the application must not leave behind.
void wait_for_stop();
void wake_stop_waiter();

// Serves `dispatcher` as above until SIGINT or SIGTERM and gives the exit
// code; mode.root is not read here.
int serve_channel(const ServeMode& mode, Dispatcher& dispatcher);

}  // namespace wiki
