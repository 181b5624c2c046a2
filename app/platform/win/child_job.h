#pragma once

// Windows only: ties a child process to this one through a job object that kills its
// members when the last handle to it closes, which the system does when this process ends
// in any way. True when the child joined the job.
bool endWithThisProcess(unsigned long processId);
