#pragma once
// A first installation that ends before its installation began (Cancel on a page, a page or a start-up check that
// failed) has nothing for the uninstaller to undo but the folders the destination page made: those, still empty,
// and the running log itself are taken away, so that the machine is left as it was.

// Does nothing for an upgrade, once the log has moved into the install folder, or when the log records an
// installation (the rollback owns such a log).
void DiscardUnstartedInstallation();
