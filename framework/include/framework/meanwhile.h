// What a long framework call does with the main thread's events while it works: holds them until
// it returns, or lets them run, so that the window answers while large pictures are read, made,
// drawn or saved.
#pragma once

namespace framework {

// Passed where the call is made, so that a reader sees there which calls may run event handlers.
// HoldEvents: every event waits until the call returns; nothing the program does can happen in
// the middle of it. AnswerEvents: events run meanwhile as they arrive, so any handler (a click, a
// drop, a chosen file, Quit, a closed window) may have run by the time the call returns; a
// caller that passes it works on what it copied before and asks afterwards whether its work is
// still wanted. Handlers that run meanwhile hold the events of their own calls unless they say
// otherwise. Off the main thread, or before the toolkit runs, AnswerEvents waits as HoldEvents
// does.
enum class Meanwhile { HoldEvents, AnswerEvents };

}  // namespace framework
