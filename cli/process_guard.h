// What tilemint-cli makes sure of about its own process before it opens
// anything: that a file it opens never takes a standard descriptor (and with
// it the text meant for the terminal), and that no signal the program can
// catch ends it with a temporary file left. Ctrl-C and the other requests to
// stop are interrupt.h's; nothing here converts.
#pragma once

// Called first in main. Descriptors 0, 1 and 2 open, on the null device
// where they were closed (reading or writing them still fails, as it did);
// a write to a closed pipe or past the file size limit fails as that
// write's error instead of ending the program; the other signals that end
// it by default remove the temporary files under way first. False, said on
// stderr if it is open, when the standard descriptors cannot be made open.
bool GuardProcess();
