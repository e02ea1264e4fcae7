/*
 * Implements the last page's steps without widgets. FiStep selects the Finish caption and the
 * action to run. A click runs the step with the busy flag set, advances FiStep only when the step
 * succeeds, and shows any error only after the busy flag is cleared.
 */
#include "transfer/forms/TrfBaseSteps.h"

#include "platform/core/Exception.h"

QString TTrfBaseSteps::finishCaption() const
{
    switch (FiStep) {
    case 0:
        return QStringLiteral("Vérifier");
    case 1:
        return QStringLiteral("Tranférer");
    default:
        return QStringLiteral("Fermer");
    }
}

void TTrfBaseSteps::SetBusy(bool b)
{
    FbBusy = b;
    if (busyChanged)
        busyChanged(b);
}

void TTrfBaseSteps::Page6FinishButtonClick()
{
    if (FbBusy)
        return;
    if (FiStep >= 2) {
        if (close)
            close();
        return;
    }
    SetBusy(true);
    QString error;
    try {
        if (FiStep == 0) {
            // A false or missing verify leaves FiStep at 0; a transfer that throws never reaches
            // FiStep = 2, so it can be run again.
            if (verify && verify())
                FiStep = 1;
        } else {
            if (transfer)
                transfer();
            FiStep = 2;
        }
    } catch (const rz::Abort &) {
        // told already
    } catch (const rz::Exception &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    SetBusy(false);
    if (!error.isEmpty() && showError)
        showError(error);
}

void TTrfBaseSteps::cancel()
{
    if (FbBusy) {
        if (requestStop)
            requestStop();
        return;
    }
    if (close)
        close();
}
