#pragma once

class ItemRegistry;

// Registers the polling ports by their type tags, and what the model pass
// writes into their devices for firmware 1.x.
void RegisterDeviceItems(ItemRegistry& registry);
