#pragma once

#include "gatecontrol/SequenceRecord.h"

#include <array>

class DetectedTagList;

// One tick of BuzzerTimer: every idle gate with a record still waiting for its alarm is sent to the
// alarm step, unless it is waiting for its version reply. Returns whether any record is still
// waiting, i.e. whether BuzzerTimer is to run again.
bool BuzzerTick(const DetectedTagList& tags, std::array<SequenceRecord, 15>& sequences);
