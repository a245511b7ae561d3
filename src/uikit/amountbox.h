#pragma once

#include "arcurrency.h"

#include <QLineEdit>

// The money entry box of every dialog: right-aligned, takes the characters an amount is typed with
// in the user's locale (ARCurrency::typedCharacters, at most 20 of them), shows its amount in the
// user's locale with parentheses while idle and without them while it has the focus (its whole
// text selected), and Enter moves on. A paste is taken by the PasteRule: trimmed at its own ends,
// in place of the selection; one that holds a character no amount is typed with is refused whole,
// with the message.
// Leaving it for another control of the dialog accepts the text as read in the user's locale,
// exactly as a grid cell reads it (blank is 0; cents beyond two are cut), or refuses it, the text
// selected and the focus kept: a text that is no number asks for the nnnn.nn form, a number too
// large for the money type names the range allowed.
class AmountBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit AmountBox(QWidget* parent = nullptr);

    // Shows an amount without raising amountAccepted.
    void setAmount(const ARCurrency& amount);
    const ARCurrency& amount() const { return m_amount; }
    // Accepts the text now, as a button pressed by its mnemonic needs; false when it is refused
    // (nothing is shown: the caller's LeaveCheck tells the user).
    bool commit();

Q_SIGNALS:
    // The user's text was accepted: amount() holds it and the box shows it.
    void amountAccepted();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    class EditCheck;
    // Sets the text from code: an amount shown is no edit to check.
    void showText(const QString& text);
    // Whether the box may hold the text an edit leaves.
    bool takeEdit(const QString& text) const;

    ARCurrency m_amount;
    bool m_showing = false;
};
