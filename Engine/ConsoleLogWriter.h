#pragma once

#include <cstdio>
#include <string>

namespace Engine {

// The writer thread of ConsoleLogger. By default a log line is written by the thread that
// logs it. While the writer runs, the caller only formats the line (its time stamp taken at
// the call) and queues it; the writer writes queued lines in the order they were queued, so
// that a busy thread (the world's frame) never waits on standard output. Stopping writes
// every queued line and returns to direct writes; it also happens at exit.
namespace ConsoleLogWriter {

// Starts the writer; no effect while it runs.
void start();
// Returns once every line queued before the call is written.
void flush();
// A line (with its newline) for another stream, queued in order with the log lines while the
// writer runs, else written and flushed at once. The stream must stay open until a flush()
// after the last line queued for it.
void write(std::FILE* to, const std::string& line);
// Writes every queued line and stops the writer.
void stop();
bool running();

}  // namespace ConsoleLogWriter

}  // namespace Engine
