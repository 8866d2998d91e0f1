/*
 * Test double for ProgressSink that turns each open, max, position and close call into a text line
 * in calls and tracks in open whether ProgOpen came after the last ProgClose; keepAlive records
 * nothing.
 */
#pragma once

#include "platform/ProgressSink.h"

#include <QString>

#include <vector>

// A progress window that records every call as a line, in order.
class TitleProgressLog final : public ProgressSink
{
public:
    void ProgOpen(const QString& caption) override
    {
        calls.push_back(QStringLiteral("open ") + caption);
        open = true;
    }
    void ProgMax(int max) override { calls.push_back(QStringLiteral("max %1").arg(max)); }
    void ProgPosition(int position) override
    {
        // Positions are kept as numbers too, so a test can check their sequence without parsing
        // the text lines.
        positions.push_back(position);
        calls.push_back(QStringLiteral("position %1").arg(position));
    }
    void ProgClose() override
    {
        calls.push_back(QStringLiteral("close"));
        open = false;
    }
    void keepAlive() override {}

    std::vector<QString> calls;
    std::vector<int> positions;
    bool open = false;
};
