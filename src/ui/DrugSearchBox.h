#pragma once

#include <QComboBox>
#include <QList>
#include <QVariant>

#include <functional>
#include <optional>

// One drug (or charge item) that a typed text finds.
struct DrugMatch {
    QString code;  // a typed text equal to it (letter case aside) is a whole code: for an
                   // item found by its pinyin code, the look-up gives that one here
    QString name;  // what the box shows once the drug is found
    QString entry; // its line in the box's list
    QVariant key;  // what the screen needs to read the row again
};
Q_DECLARE_METATYPE(DrugMatch)

// The matches of a typed text, in the order the list shows them. The screen
// gives the look-up of its core: the box itself reads no table.
using DrugLookUp = std::function<QList<DrugMatch>(const QString& typed)>;

// The box in which the pharmacist finds a drug by its code or pinyin code.
//
// Typing lists the matches of the typed text; the text stays as typed. A
// whole code (one match with exactly that code) or a text with a single match
// finds that drug: the box then shows its name. A further key edits the typed
// text, never the name shown, so typing on after a shorter code that is a
// drug of its own goes on to the longer code. Choosing a list entry (a click,
// arrows and Enter in the list, or a blank typed after the text) finds that
// entry's drug. Leaving the box or Enter never takes an entry the pharmacist
// did not choose: a text that matches no drug is reported by notFound, one
// with several matches finds nothing until one is chosen. Nor does the mouse
// wheel turned over the box choose anything.
class DrugSearchBox : public QComboBox {
    Q_OBJECT
public:
    explicit DrugSearchBox(QWidget* parent = nullptr);

    void setLookUp(DrugLookUp lookUp);
    // Lists entries without a text typed (the kind's usual items on entering).
    void offer(const QList<DrugMatch>& matches);
    // Empties the text, the list and the drug found.
    void clearEntry();
    // From now on a text that matches no drug is also told in a notice
    // naming what the box finds ("药品", "收费项目").
    void sayNotFound(const QString& what);

    // The drug found, if any.
    const std::optional<DrugMatch>& match() const { return match_; }
    QString typedText() const { return typed_; }

signals:
    // The focus came into the box from elsewhere (not back from its own list
    // or from a message box).
    void entered();
    void resolved(const DrugMatch& match);
    // The drug found before is no longer the box's choice.
    void cleared();
    // Enter or leaving the box with a text that matches no drug; once for
    // each text.
    void notFound(const QString& typed);
    // The focus went from the box elsewhere (not to its own list or to a
    // message box), after notFound.
    void left();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void typed(const QString& text);
    void list(const QList<DrugMatch>& matches);
    void resolve(int index);
    void unresolve();
    void settle();
    void editTyped();
    void showText(const QString& text, int cursor);

    DrugLookUp lookUp_;
    QString typed_;
    QList<DrugMatch> matches_;
    std::optional<DrugMatch> match_;
    QString reported_; // the text notFound last reported
    QString notFoundWhat_; // what a notice of a text that is no drug names; none without
};
