/*
 * Installs itself as the Messages responder for its lifetime, records every message passed to it,
 * and returns a button: a single-button or buttonless notice gets that button or Ok, while a
 * question takes queued answers first and then the default.
 */
#include "MessageRecorder.h"

#include <QTest>

MessageRecorder::MessageRecorder()
{
    Messages::setResponder([this](const Messages::Message& m) { return respond(m); });
}

MessageRecorder::~MessageRecorder()
{
    // Clearing the responder keeps later messages from reaching a destroyed recorder.
    Messages::setResponder({});
}

void MessageRecorder::answer(int button)
{
    script_.enqueue(button);
}

void MessageRecorder::setDefaultAnswer(int button)
{
    defaultAnswer_ = button;
}

int MessageRecorder::respond(const Messages::Message& message)
{
    messages_.push_back(message);
    const int buttons = message.buttons;
    // x & (x - 1) clears the lowest set bit, so 0b110 gives 0b100 (question) and 0b010 gives 0
    // (notice).
    const bool question = buttons & (buttons - 1); // more than one button
    if (!question)
        return buttons ? buttons : Messages::Ok;
    const int answer = script_.isEmpty() ? defaultAnswer_ : script_.dequeue();
    if (!(answer & buttons))
        qWarning("MessageRecorder: answer %d is not a button of \"%s\"", answer, qPrintable(message.text));
    return answer;
}

QStringList MessageRecorder::texts() const
{
    QStringList out;
    for (const auto& m : messages_)
        out << m.text;
    return out;
}

bool MessageRecorder::contains(const QString& text) const
{
    return texts().contains(text);
}

const Messages::Message& MessageRecorder::last() const
{
    static const Messages::Message none{Messages::Kind::Plain, {}, {}, 0};
    if (messages_.isEmpty()) {
        QTest::qFail("MessageRecorder::last(): no message was shown", __FILE__, __LINE__);
        return none;
    }
    return messages_.back();
}

void MessageRecorder::clear()
{
    messages_.clear();
}
