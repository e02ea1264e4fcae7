#pragma once

#include <QtCore/QString>

namespace rz {

class StoppableWork;

/// What the user sees of a long piece of work that runs on the user-interface
/// thread and that he may stop. The program installs one that shows a modal
/// progress window with "Annuler" once the work lasts; tests install their
/// own; without one nothing is shown and nothing asks to stop.
class StoppableWorkHandler
{
public:
    virtual ~StoppableWorkHandler() = default;
    /// The work began.
    virtual void begin(StoppableWork &work) = 0;
    /// Called often while the work runs (keep it cheap while there is nothing
    /// to do): shows the work once it lasts and serves the user's events,
    /// among which the request to stop (StoppableWork::requestStop).
    virtual void serve(StoppableWork &work) = 0;
    /// The work's text changed.
    virtual void textChanged(StoppableWork & /*work*/) {}
    /// The work ended, done, failed or stopped.
    virtual void end(StoppableWork &work) = 0;
};

/// Installs a handler for its lifetime (does NOT take ownership); the previous
/// one comes back after. A work keeps the handler it began with.
class ScopedStoppableWorkHandler
{
public:
    explicit ScopedStoppableWorkHandler(StoppableWorkHandler *handler);
    ~ScopedStoppableWorkHandler();
    ScopedStoppableWorkHandler(const ScopedStoppableWorkHandler &) = delete;
    ScopedStoppableWorkHandler &operator=(const ScopedStoppableWorkHandler &) = delete;

private:
    StoppableWorkHandler *m_previous;
};

/// A long piece of work on the user-interface thread that the user may stop,
/// for the object's lifetime (a report's preparation, whose queries may never
/// end). Whoever does the work calls serve() now and then, between its steps
/// or while it waits for a database; once serve() answers true, the work ends
/// as soon as it can, with a French message saying what was stopped.
///
/// A work begun while another runs joins it: one window, one stop.
class StoppableWork
{
public:
    explicit StoppableWork(const QString &text);
    ~StoppableWork();
    StoppableWork(const StoppableWork &) = delete;
    StoppableWork &operator=(const StoppableWork &) = delete;

    /// The work running now (the outermost one), null when none.
    static StoppableWork *current();
    /// Serves the user for the current work (the installed handler's serve,
    /// never from inside itself); true once the user asked to stop it. False
    /// without a current work.
    static bool serve();

    /// What the work does, for the user ("Préparation de l'état en cours...").
    const QString &text() const { return root().m_text; }
    void setText(const QString &text);

    bool stopRequested() const { return root().m_stopRequested; }
    /// What "Annuler" does: the work is to stop (it stays asked).
    void requestStop() { root().m_stopRequested = true; }

private:
    StoppableWork &root() { return m_outer ? *m_outer : *this; }
    const StoppableWork &root() const { return m_outer ? *m_outer : *this; }

    QString m_text;
    StoppableWork *m_outer = nullptr;          // the work this one joined; not owned
    StoppableWorkHandler *m_handler = nullptr; // of the outermost work; not owned
    bool m_stopRequested = false;
    bool m_serving = false;
};

} // namespace rz
