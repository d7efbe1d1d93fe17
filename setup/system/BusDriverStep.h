#pragma once
// The product's bus driver: installed by its own installer program, which the setup runs and records for removal.

// Runs "insqsbus.exe -i <inf>" from the install folder (under the management server's account when one was
// handed over) and waits for it; then records the removal command. Its exit code is the installer's business.
void InstallBusDriver();
