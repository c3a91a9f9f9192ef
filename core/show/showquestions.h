#pragma once

#include "core/category/question.h"
#include "core/show/payments.h"

#include <QString>

// What the show's dialogs ("Exposition…", "Comptes…") ask and which answer
// is safe: the windows only show these questions and act on the answer.
namespace showquestions {

// The accounts' title for a year ("Comptes 2026").
QString accountsTitle(const QString &year);

// Saving the show's settings when another station stored its own since the
// dialog opened: go back to the settings (nothing replaced) or replace them.
Question replaceSettings(const QString &year);
// Closing the settings with changes typed: go on typing or drop them.
Question discardSettings(const QString &year);
// Removing one of an exhibitor's payments: keep it or remove it.
Question removePayment(const QString &year, const Payment &payment, const QString &exhibitor);

// The amount typed for a payment, in cents: a euro amount above 0; false
// with the French message naming what was typed.
bool paymentAmount(const QString &typed, qint64 *cents, QString *error);

} // namespace showquestions
