#pragma once

class HostFactory;
class Prompts;

// False when the host cannot be created: the message has been shown and the
// program must end.
bool CheckPowerPointInstalled(HostFactory& hosts, Prompts& prompts);
// True when a host instance is running (for the built-in host: a slide viewer is open).
bool IsPowerPointRunning(HostFactory& hosts);
// Warns when the host is running; true when the user declined to proceed.
bool WarnIfPowerPointOpen(HostFactory& hosts, Prompts& prompts);
