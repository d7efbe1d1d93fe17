#pragma once
// Whether the user may install: the right to manage services.
bool CheckAdministratorPrivileges();
