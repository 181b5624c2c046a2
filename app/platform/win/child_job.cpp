#include "child_job.h"

#include <windows.h>

namespace {

// One job for the whole run; its handle is never closed by us, so it closes only when the
// process ends.
HANDLE appJob()
{
    static const HANDLE job = [] {
        HANDLE made = CreateJobObjectW(nullptr, nullptr);
        if (!made)
            return HANDLE(nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits,
                                     sizeof limits)) {
            CloseHandle(made);
            return HANDLE(nullptr);
        }
        return made;
    }();
    return job;
}

} // namespace

bool endWithThisProcess(unsigned long processId)
{
    const HANDLE job = appJob();
    if (!job)
        return false;
    const HANDLE child = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, processId);
    if (!child)
        return false;
    const bool joined = AssignProcessToJobObject(job, child) != FALSE;
    CloseHandle(child);
    return joined;
}
