#pragma once

#include <QByteArray>

// The plug-in's promise to answer within its time-out whatever the network does: when the time is
// up the process writes the prepared line to standard error and ends with the failure code, so
// nothing reaches standard output.
namespace Deadline {

void arm(double seconds, const QByteArray& message);
// Once the catalogue has answered, the outcome stands: nothing may cut the answer short.
void disarm();

} // namespace Deadline
