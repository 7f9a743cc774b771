#pragma once

class ItemRegistry;

// Registers the upstream and local port classes by their type tags.
void RegisterPortItems(ItemRegistry& registry);
