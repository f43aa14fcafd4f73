#pragma once

#include "ui/Messages.h"

#include <QQueue>
#include <QStringList>
#include <QVector>

// Answers every message box while it lives and keeps what was shown.
// Questions (more than one button) take the scripted answers in order, then
// the default answer (Yes unless changed); a notice is answered with Ok.
//
//   MessageRecorder messages;
//   messages.answer(Messages::No);
//   ... click ...
//   QCOMPARE(messages.texts(), QStringList{"确实要发药吗?"});
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    void answer(int button);           // next question's answer
    void setDefaultAnswer(int button); // once the script is used up
    int pendingAnswers() const { return static_cast<int>(script_.size()); }

    const QVector<Messages::Message>& messages() const { return messages_; }
    int count() const { return static_cast<int>(messages_.size()); }
    bool isEmpty() const { return messages_.isEmpty(); }
    QStringList texts() const;
    bool contains(const QString& text) const; // a message with exactly this text
    const Messages::Message& last() const;     // the last message; fails the test when there is none
    void clear();

private:
    int respond(const Messages::Message& message);

    QVector<Messages::Message> messages_;
    QQueue<int> script_;
    int defaultAnswer_ = Messages::Yes;
};
