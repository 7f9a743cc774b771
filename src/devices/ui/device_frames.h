#pragma once
// Registers the editor frames of the polling ports and their devices.

class FrameRegistry;

void RegisterDeviceFrames(FrameRegistry& frames);
