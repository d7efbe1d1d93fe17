#pragma once
// Link to the product's management server, used when the setup runs with -R.

// Gives this setup administrative rights through the management server named.
bool AcquireServerPrivilege(const wchar_t* serverComputer);
