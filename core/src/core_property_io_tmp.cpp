namespace tqcore { void RegisterCoreMemoryForms() {} }
